// The submission archive on any engine behind SqlConnection: the schema and its migrations, and
// every statement of the store, written once with bound parameters. OpenSqlArchive checks (and,
// as `opening` allows, creates or migrates) the schema before it hands the archive out.
#pragma once

#include <memory>

#include "formgate/store/sql_connection.h"
#include "formgate/store/submission_archive.h"

std::unique_ptr<SubmissionArchive> OpenSqlArchive(std::unique_ptr<SqlConnection> connection, StoreOpening opening);

#include "formgate/base/mail_job.h"

#include <gtest/gtest.h>


namespace {

TEST(InitMailJob, GivesEveryDefault) {
    MailJob job;
    job.headerFile = "stale";
    ASSERT_EQ(InitMailJob(&job), 1);
    EXPECT_EQ(job.headerFile, "");
    EXPECT_EQ(job.bodyFile, "");
    EXPECT_EQ(job.logFile, "NUL");
    EXPECT_EQ(job.logLevel, 1);
    EXPECT_EQ(job.recipientListFile, "");
    EXPECT_EQ(job.smtpHost, "mailhost");
    EXPECT_EQ(job.smtpPort, 25);
    EXPECT_EQ(job.tempDirectory, ".");
    EXPECT_TRUE(job.heloName.empty()) << "the greeting name is chosen when the connection stands";
    EXPECT_EQ(job.sender, "");
    EXPECT_EQ(job.connectTimeLimit, 30);
    EXPECT_EQ(job.mimeFlag, 1);
    EXPECT_EQ(job.contentType, "text/plain");
    EXPECT_EQ(job.transferEncoding, "7bit");
    EXPECT_EQ(job.charset, "us-ascii");
    EXPECT_EQ(job.statusList, nullptr);
    EXPECT_EQ(job.recipientCounter, nullptr);
}

TEST(InitMailJob, WithoutAJobReturnsZero) { EXPECT_EQ(InitMailJob(nullptr), 0); }

}  // namespace

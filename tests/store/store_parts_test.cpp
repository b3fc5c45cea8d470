// The store's small parts: the Store setting's two kinds and how it is shown without its
// password, and the SHA-256 of the files it keeps against the standard's vectors and Python's
// hashlib on bytes given in uneven pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formgate/store/sha256.h"
#include "formgate/store/store_target.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StoreTarget, TheTwoKindsAndNothingElse) {
    struct Case {
        const char* setting;
        std::optional<StoreKind> kind;
        const char* location;
    };
    const Case cases[] = {
        {"sqlite:/var/lib/formgate/submissions.sqlite", StoreKind::kSqlite, "/var/lib/formgate/submissions.sqlite"},
        {"SQLite:relative.db", StoreKind::kSqlite, "relative.db"},
        {"postgresql:host=db dbname=forms", StoreKind::kPostgresql, "host=db dbname=forms"},
        {"postgresql:postgresql://db/forms", StoreKind::kPostgresql, "postgresql://db/forms"},
        {"sqlite:", std::nullopt, ""},
        {"mysql:db", std::nullopt, ""},
        {"/var/lib/x.sqlite", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::optional<StoreTarget> target = ParseStoreTarget(c.setting);
        // This must stop the test on a mismatch, since the lines below read both optionals.
        ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.setting;
        if (!target) continue;
        EXPECT_EQ(target->kind, *c.kind) << c.setting;
        EXPECT_EQ(target->location, c.location) << c.setting;
    }
}

// Covers the places a password can stand: a keyword, a quoted value with an escaped quote and
// spaces around the equals sign, the user part of an address, and its query. Only the value gives
// way to the stars; settings without a password come back unchanged.
TEST(StoreTarget, APasswordIsNeverShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql:host=db password=hunter2 dbname=f", "postgresql:host=db password=**** dbname=f"},
        {"postgresql:host=db PASSWORD = 'hun ter\\'2' dbname=f", "postgresql:host=db PASSWORD = **** dbname=f"},
        {"postgresql:postgresql://ann:hunter2@db:5432/f", "postgresql:postgresql://ann:****@db:5432/f"},
        {"postgresql:postgres://db/f?user=ann&password=hunter2&sslmode=require",
         "postgresql:postgres://db/f?user=ann&password=****&sslmode=require"},
        {"postgresql:host=db dbname=f", "postgresql:host=db dbname=f"},
        {"sqlite:/var/lib/formgate/submissions.sqlite", "sqlite:/var/lib/formgate/submissions.sqlite"},
    };
    for (auto [setting, shown] : cases) EXPECT_EQ(ShownStoreSetting(setting), shown) << setting;
}

// Feeds the bytes in pieces of the given size, the last one cut short by substr. A piece must be
// at least 1 or the loop would not end; empty input makes no Add call at all.
std::string Digest(const std::string& bytes, std::size_t piece) {
    Sha256 digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece) digest.Add(std::string_view(bytes).substr(at, piece));
    return digest.HexDigest();
}

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(Digest("", 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest("abc", 1), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes leave no room in a 64-byte block for the padding mark and the 8-byte length, so a
    // second block is needed.
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 5),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 4097 is 64 * 64 + 1, so each piece starts one byte further into a block than the one before.
    EXPECT_EQ(Digest(std::string(1000000, 'a'), 4097), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, AgreesWithHashlibAtEveryPaddingLength) {
    fgtest::TempDir dir;
    std::string bytes;
    // The values repeat only after 256 steps, so these 200 bytes all differ.
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 37 + 11);
    fgtest::WriteFile(dir / "bytes", bytes);
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {"-c",
                     "import hashlib,sys\nb=open(sys.argv[1],'rb').read()\n"
                     "print(' '.join(hashlib.sha256(b[:n]).hexdigest() for n in range(len(b)+1)))",
                     dir / "bytes"};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    std::string mine;
    // Piece sizes run from 1 to 70 and so fall on both sides of the 64-byte block: length 63 goes
    // in as one piece of 63, length 200 as 61, 61, 61 and 17.
    for (std::size_t n = 0; n <= bytes.size(); ++n) mine += (n ? " " : "") + Digest(bytes.substr(0, n), 1 + n % 70);
    EXPECT_EQ(mine + "\n", result.output);
}

}  // namespace

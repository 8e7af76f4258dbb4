// The user and group facts behind the collectors' access advice, and the
// program's start anew on another folder.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ProcessReplace.h"
#include "platform/UserAccount.h"
#include "support/TestSupport.h"

namespace {

// LoginName must equal the effective user's passwd name. For a fresh temporary folder the test
// expects GroupOf to name the effective group, and for a missing path an empty string.
TEST(UserAccount, NamesTheUserAndTheGroupsItHolds) {
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(UserAccount::LoginName(), me->pw_name);

    const group* primary = ::getgrgid(::getegid());
    ASSERT_NE(primary, nullptr);
    const std::string primaryName = primary->gr_name;
    TempDir dir;
    EXPECT_EQ(UserAccount::GroupOf(dir.path()), primaryName);
    EXPECT_EQ(UserAccount::GroupOf(dir.file("missing")), "");

    // The effective group is reported as existing, active and listed. A name with no group entry
    // gives false for all three instead of throwing.
    const UserAccount::Membership held = UserAccount::MembershipOf(primaryName);
    EXPECT_TRUE(held.groupExists);
    EXPECT_TRUE(held.active);
    EXPECT_TRUE(held.listed);
    const UserAccount::Membership none = UserAccount::MembershipOf("no-such-group-x27350-test");
    EXPECT_FALSE(none.groupExists);
    EXPECT_FALSE(none.active);
    EXPECT_FALSE(none.listed);
}

TEST(ProcessReplace, RunsTheOtherProgramInThisProcessOrSaysWhyNot) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A successful exec replaces the child, so its exit status is the shell's 7. Only a failed
        // replacement reaches the 99 below.
        ReplaceProcess("/bin/sh", {"sh", "-c", "exit 7"});
        ::_exit(99);  // not replaced
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    // When exec fails, ReplaceProcess returns in the same process with the error's text. A missing
    // program gives the no-such-file message.
    EXPECT_EQ(ReplaceProcess("/nonexistent/x27350", {"x27350", "--home", "/tmp"}), "No such file or directory");
}

}  // namespace

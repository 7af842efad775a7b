#include "model/version.h"

#include <gtest/gtest.h>

TEST(VersionTest, ProgramReportsItsBuildVersion)
{
    EXPECT_EQ(GetProgramVersion(), WideString(u"5.0.0.8"));
}

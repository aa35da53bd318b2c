#pragma once
// A test that checks that the code reports a programming error (platform/ProgrammingError.h) catches the reports
// while the object lives, instead of failing on them; the test's own failure report comes back when it goes.
//
//   suite::testing::CapturedProgrammingErrors reports;
//   QueueFollowUp(...);
//   EXPECT_EQ(reports.texts.size(), 1);

#include <QStringList>

namespace suite::testing {

class CapturedProgrammingErrors {
public:
    CapturedProgrammingErrors();
    ~CapturedProgrammingErrors();
    CapturedProgrammingErrors(const CapturedProgrammingErrors&) = delete;
    CapturedProgrammingErrors& operator=(const CapturedProgrammingErrors&) = delete;

    // "<where>: <text>", one a report.
    QStringList texts;
};

}  // namespace suite::testing

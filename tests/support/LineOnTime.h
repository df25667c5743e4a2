#pragma once
// Judging a timing case on the line as it really ran. A test's peer (the
// timing relay, a thread that plays the slave) means to pause so long
// between bytes, but on a busy machine it may itself run late, and a pause
// it never meant may grow past the link's quiet time: the link then
// rightly takes the answer as ended. Such a case says nothing about the
// link. It is run again on a fresh line, and said so in the output; it is
// never passed on a line that did not run as meant.
//
//   RunWhileTheLineKeepsTime([&] {
//       ... set up a fresh line, run the case with EXPECT_* ...
//       return lateness;  // the peer's reports of pauses longer than meant
//   });
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

inline void RunWhileTheLineKeepsTime(const std::function<std::vector<std::string>()>& attempt,
                                     int maxAttempts = 5)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    for (int round = 1; round <= maxAttempts; ++round) {
        testing::TestPartResultArray failures;
        std::vector<std::string> late;
        {
            testing::ScopedFakeTestPartResultReporter held(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            late = attempt();
        }
        if (late.empty()) {
            for (int i = 0; i < failures.size(); ++i) {
                const testing::TestPartResult& failure = failures.GetTestPartResult(i);
                ADD_FAILURE_AT(failure.file_name() != nullptr ? failure.file_name() : "?", failure.line_number())
                    << failure.message();
            }
            return;
        }
        std::cout << "[ LATE LINE] " << test->test_suite_name() << "." << test->name() << ", attempt " << round
                  << " of " << maxAttempts << ": the line's peer was late (" << late.front()
                  << (late.size() > 1 ? ", and " + std::to_string(late.size() - 1) + " more" : "")
                  << "); the outcome is not judged" << (round < maxAttempts ? ", the case runs again" : "")
                  << std::endl;
    }
    ADD_FAILURE() << "In each of " << maxAttempts << " attempts the line's peer was late past the link's "
                  << "quiet time: the line could not be run as meant, so the link was not judged.";
}

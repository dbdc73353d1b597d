#pragma once

// Why a test of POSIX behaviour is skipped on Windows, where more than one test says it.

// A signal sent before the reply is written is pending when the run reads on, so the test knows
// the run takes it while the reply is awaited. A console's Ctrl+C is handled on a thread of its
// own, at no moment a test can know.
inline constexpr const char* kSignalBeforeTheReply =
    "a POSIX signal sent before the reply is pending at the run's next look; a Windows console event is "
    "handled on a thread of its own at no set moment (EachWay/Interrupt.EndsARunWithItsStatus "
    "checks that Ctrl+C and Ctrl+Break end a run there)";

/*
 * Blocks only the calling thread.
 */
#include "platform/pause.h"

#include <chrono>
#include <thread>

namespace qlmin {

// The macro must be an integer: milliseconds rejects floating-point counts.
void pauseForHost() { std::this_thread::sleep_for(std::chrono::milliseconds(QLMIN_PROGRESS_PAUSE_MS)); }

}  // namespace qlmin

// The pause at every progress point.
#pragma once

namespace qlmin {

/// Gives an interactive host time to draw. The length is fixed at build time by QLMIN_PROGRESS_PAUSE_MS.
void pauseForHost();

}  // namespace qlmin

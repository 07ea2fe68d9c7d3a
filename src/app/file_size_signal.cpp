/*
 * Sets the signal's disposition for the whole process, whichever thread writes.
 */
#include "app/file_size_signal.hpp"

#include <csignal>

namespace kestrova::app {

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kestrova::app

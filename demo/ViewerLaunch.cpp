// The viewer launch: posix_spawnp with an argument vector, detached from the demo's session and
// console.
#include "demo/ViewerLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kNullDevice[] = "/dev/null";

// Standard input, output and error of the child on the null device.
bool detachStreams(posix_spawn_file_actions_t& actions) {
  return posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kNullDevice, O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, kNullDevice, O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kNullDevice, O_WRONLY, 0) == 0;
}

// A new session, no blocked signals and every signal at its default action.
bool detachSession(posix_spawnattr_t& attributes) {
  sigset_t noSignals;
  sigset_t allSignals;
  return sigemptyset(&noSignals) == 0 && sigfillset(&allSignals) == 0 &&
         posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0 &&
         posix_spawnattr_setflags(
             &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

}  // namespace

void launchViewer(const char* const* argv) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return;
  }
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  if (detachStreams(actions) && detachSession(attributes)) {
    pid_t child;
    // posix_spawnp only reads the vector; its signature predates const.
    static_cast<void>(posix_spawnp(&child, argv[0], &actions, &attributes,
                                   const_cast<char* const*>(argv), environ));
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

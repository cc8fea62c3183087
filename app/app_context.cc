/*
 * Stops the console before calling exit_hook, so a hook that throws cannot skip it.
 */
#include "app/app_context.h"

#include <cstdio>
#include <cstdlib>

namespace tabrin::app {

void AppContext::Exit(int status) {
  console.Stop();
  if (exit_hook) exit_hook(status);
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace tabrin::app

// The program entry: no options, no input; the run's status is the exit status.
#include "demo/DemoRunner.h"

int main(int, char**, char**) {
  return demoRunner.run();
}

/*
 * Passes the command line and stderr to runViewer, whose result becomes the exit status.
 */
#include <cstdio>

#include "viewer/Viewer.h"

int main(int argc, char** argv) {
  return grafor::runViewer(argc, argv, stderr);
}

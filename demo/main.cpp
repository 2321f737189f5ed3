#include "demo/DemoRunner.h"

int main(int, char**, char**) { return demoRunner.run(); }

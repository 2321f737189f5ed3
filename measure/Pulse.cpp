#include "measure/WaveMeasure.h"

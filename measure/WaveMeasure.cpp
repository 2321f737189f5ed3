/*
 * Gives the global waveMeasure object its single definition, default-initialised with static
 * lifetime.
 */
#include "measure/WaveMeasure.h"

WaveMeasure waveMeasure;

// This test program is a speaking process too when started as one.
#include "support/speaking_process_mode.inc"

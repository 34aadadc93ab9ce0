// Zarncmd: purges old rows of the radio database and the event database.
#include "radio/zarncmd/zarncmd.h"

int main(int argc, char** argv) { return cvd::radio::RunZarncmd(argc, argv); }

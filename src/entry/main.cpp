// The program's entry.
#include "entry/ClientMain.h"

int main(int, char**) { return RunClient(ClientEntryOptions{}); }

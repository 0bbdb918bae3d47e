/* A host of the flat API that knows only the installed headers. Argument: 1
 * when the Client Access binding is expected to succeed, else 0. */
#include <stdio.h>
#include <stdlib.h>

#include <dbexptarn/dbxflat.h>

int main(int argc, char** argv) {
  const int bound = argc > 1 && atoi(argv[1]) != 0;
  const int32_t want = bound ? DBXERR_NONE : DBXERR_INVALIDHNDL;
  const int32_t got = ConInit(0, 0);
  if (got != want) {
    fprintf(stderr, "ConInit: got %d, want %d\n", (int)got, (int)want);
    return 1;
  }
  if (ConExit() != DBXERR_NONE || ConFree(99) != DBXERR_NONE) {
    fprintf(stderr, "ConExit or ConFree of an unused handle failed\n");
    return 1;
  }
  printf("flat host: ConInit = %d\n", (int)got);
  return 0;
}

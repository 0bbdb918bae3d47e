/* The flat API from a plain C11 program that knows only the public header.
 * Argument: 1 when the Client Access binding is expected to succeed, else 0. */
#include <stdio.h>
#include <stdlib.h>

#include "dbexptarn/dbxflat.h"

static int failures = 0;

static void Expect(const char* what, int32_t got, int32_t want) {
  if (got != want) {
    fprintf(stderr, "%s: got %d, want %d\n", what, (int)got, (int)want);
    ++failures;
  }
}

int main(int argc, char** argv) {
  const int bound = argc > 1 && atoi(argv[1]) != 0;
  Expect("ConInit", ConInit(0, 0), bound ? DBXERR_NONE : DBXERR_INVALIDHNDL);
  Expect("ConExit", ConExit(), DBXERR_NONE);
  Expect("ConFree of a handle that names nothing", ConFree(99), DBXERR_NONE);
  Expect("MetNext without an open result", MetNext(99), DBXERR_EOF);
  Expect("ConConnect of a handle that names nothing", ConConnect(99, "SYS", "USER", "PW"),
         DBXERR_INVALIDHNDL);
  if (failures == 0) printf("flat API from C: ConInit = %d\n", (int)ConInit(1, 2));
  return failures == 0 ? 0 : 1;
}

/* A program of its own playing the Quazor host runtime's part for voveved.
 * Linking host_stand_in.c into the executable is all it takes: the library
 * finds the host among the executable's exports. */
#ifndef HOST_STAND_IN_H
#define HOST_STAND_IN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the library has a cleanup procedure registered right now. */
int hostStandInRegistered(void);

/* What the host does when it shuts down: calls a procedure still registered
 * (and forgets it). Returns its result, or 0 when none was registered. */
int32_t hostStandInShutDown(void);

#ifdef __cplusplus
}
#endif

#endif

/* The provider-client library: three calls, each taking a JSON request and
 * returning a JSON answer. The request is copied before anything else happens
 * and may be freed as soon as the call returns. The answer is a new block from
 * malloc that the caller releases with free; it is never NULL unless memory
 * ran out. Calls block until every provider request they started has ended
 * and may come from several threads at once. */
#ifndef MIREVALE_LIBMIREVALE_H
#define MIREVALE_LIBMIREVALE_H

#ifdef __cplusplus
extern "C" {
#endif

char* getAccount(char* request);
char* getRepositories(char* request);
char* getMergeRequests(char* request);

/* The list calls, for a caller that may stop wanting the answer: the library
 * asks should_stop(context), from any of its threads and about every 20 ms
 * while the call runs; once it answers nonzero, no further provider request
 * is sent or waited for, the requests under way end within about a second,
 * and the call answers with an error ("call stopped") for every account it
 * did not finish. context must stay valid until the call returns. */
typedef int (*MirevaleShouldStop)(void* context);
char* getRepositoriesUnlessStopped(char* request, MirevaleShouldStop should_stop, void* context);
char* getMergeRequestsUnlessStopped(char* request, MirevaleShouldStop should_stop, void* context);

#ifdef __cplusplus
}
#endif

#endif

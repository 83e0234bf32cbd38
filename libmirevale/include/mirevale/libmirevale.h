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

#ifdef __cplusplus
}
#endif

#endif

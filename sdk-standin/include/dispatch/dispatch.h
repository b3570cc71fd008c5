// SPDX-License-Identifier: MIT
// Stands in for the platform SDK's Dispatch header on builds that are not for Apple
// platforms. It is never used on a Mac, where the SDK's own header is found first. Written
// from the public Dispatch documentation; it declares only what our adapters call, with the
// names, types and constants the documentation gives. The implementation behind it is the
// test double in tests/macos/fake_dispatch.mm, which runs the main queue on virtual time.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DISPATCH_API_AVAILABLE_MACOS_10_6 __attribute__((availability(macos, introduced = 10.6)))

typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)

#define NSEC_PER_SEC 1000000000ull
#define NSEC_PER_MSEC 1000000ull
#define USEC_PER_SEC 1000000ull
#define NSEC_PER_USEC 1000ull

// On the platform these are Objective-C objects under ARC; opaque pointers do here, since the
// adapters only pass them on.
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef struct dispatch_queue_s* dispatch_queue_main_t;
typedef struct dispatch_queue_s* dispatch_queue_global_t;
typedef struct dispatch_semaphore_s* dispatch_semaphore_t;

typedef void (^dispatch_block_t)(void);

#define DISPATCH_QUEUE_PRIORITY_HIGH 2
#define DISPATCH_QUEUE_PRIORITY_DEFAULT 0
#define DISPATCH_QUEUE_PRIORITY_LOW (-2)
#define DISPATCH_QUEUE_PRIORITY_BACKGROUND INT16_MIN

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) DISPATCH_API_AVAILABLE_MACOS_10_6;

// A function on the platform (a macro over the main queue object); the same to callers.
dispatch_queue_main_t dispatch_get_main_queue(void) DISPATCH_API_AVAILABLE_MACOS_10_6;
dispatch_queue_global_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags)
    DISPATCH_API_AVAILABLE_MACOS_10_6;

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) DISPATCH_API_AVAILABLE_MACOS_10_6;
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block)
    DISPATCH_API_AVAILABLE_MACOS_10_6;

dispatch_semaphore_t dispatch_semaphore_create(intptr_t value) DISPATCH_API_AVAILABLE_MACOS_10_6;
// Zero once the semaphore was taken, non-zero when the time-out passed first.
intptr_t dispatch_semaphore_wait(dispatch_semaphore_t dsema, dispatch_time_t timeout)
    DISPATCH_API_AVAILABLE_MACOS_10_6;
// Non-zero when a waiter was woken.
intptr_t dispatch_semaphore_signal(dispatch_semaphore_t dsema) DISPATCH_API_AVAILABLE_MACOS_10_6;

#ifdef __cplusplus
}
#endif

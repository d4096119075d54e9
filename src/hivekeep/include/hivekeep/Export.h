#ifndef HIVEKEEP_EXPORT_H
#define HIVEKEEP_EXPORT_H

/* The library is built with hidden visibility; only what carries this mark is exported. */
#if defined(__GNUC__) || defined(__clang__)
#define HIVEKEEP_API __attribute__((visibility("default")))
#else
#define HIVEKEEP_API
#endif

#endif

/* RAW development library: develops one RAW mosaic picture element into four u16
 * channels per pixel. Settings, attribute and output records are byte arrays at fixed
 * offsets (464, 56 and 40 bytes). */
#pragma once

#include <stdint.h>

#define SONYRAWDEV_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SonyRawDev SonyRawDev;

typedef struct SonyRawDevOps {
    int32_t (*getAttribute)(SonyRawDev* instance, const void* settings, void* attributes);
    int32_t (*initialize)(SonyRawDev* instance, const void* settings);
    uint8_t (*isInitialized)(SonyRawDev* instance);
    int32_t (*process)(SonyRawDev* instance, const void* element, uint32_t size, void* output);
    int32_t (*getErrorText)(SonyRawDev* instance, char* buffer, uint32_t size);
    int32_t (*uninitialize)(SonyRawDev* instance);
} SonyRawDevOps;

struct SonyRawDev {
    const SonyRawDevOps* ops;
};

SONYRAWDEV_EXPORT SonyRawDev* createSonyRawDev(void);
SONYRAWDEV_EXPORT void destroySonyRawDev(SonyRawDev* instance);

/* Result codes. */
enum {
    SONYRAWDEV_OK = 0,
    SONYRAWDEV_UNKNOWN_CAMERA = 1,
    SONYRAWDEV_UNKNOWN_MODE = 2,
    SONYRAWDEV_NOT_INITIALIZED = 3,
    SONYRAWDEV_BAD_PAYLOAD = 4,
    SONYRAWDEV_PAYLOAD_MISMATCH = 5,
    SONYRAWDEV_BAD_ARGUMENT = 6,
    SONYRAWDEV_OUT_OF_MEMORY = 7
};

/* Record sizes and the offsets the library reads or writes. */
enum {
    SONYRAWDEV_SETTINGS_SIZE = 464,
    SONYRAWDEV_ATTRIBUTES_SIZE = 56,
    SONYRAWDEV_OUTPUT_SIZE = 40,
    SONYRAWDEV_MOSAIC_HEADER_SIZE = 32
};

#ifdef __cplusplus
}
#endif

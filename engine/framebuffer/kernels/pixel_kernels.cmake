# The pixel families: resampling, halving and doubling, colour matrices, hue
# model, clamps, mirrors, powers, merges, chroma interpolation, minimum and
# maximum, the half-size Bayer split. Flags come from the file suffixes like
# the others; FastfbPixelFlags adds what the suffix does not say.
set(FASTFB_PIXEL_SOURCES
  src/portable/portable_rows.cpp
  src/bayer/bayer_avx.cpp
  src/bayer/bayer_avx2.cpp
  src/bayer/bayer_recipes.cpp
  src/bayer/bayer_sse2.cpp
  src/chroma/chroma_avx.cpp
  src/chroma/chroma_fma3.cpp
  src/chroma/chroma_fma4.cpp
  src/chroma/chroma_recipes.cpp
  src/chroma/chroma_sse2.cpp
  src/clamp/clamp_avx.cpp
  src/clamp/clamp_avx2.cpp
  src/clamp/clamp_f16c.cpp
  src/clamp/clamp_recipes.cpp
  src/clamp/clamp_sse2.cpp
  src/clamp/clamp_sse41.cpp
  src/halve/halve_avx.cpp
  src/halve/halve_avx2.cpp
  src/halve/halve_fma3.cpp
  src/halve/halve_fma4.cpp
  src/halve/halve_recipes.cpp
  src/halve/halve_sse2.cpp
  src/halve/halve_sse3.cpp
  src/halve/halve_sse41.cpp
  src/halve/halve_ssse3.cpp
  src/halve/halve_xop.cpp
  src/hue/hue_avx.cpp
  src/hue/hue_fma3.cpp
  src/hue/hue_fma4.cpp
  src/hue/hue_recipes.cpp
  src/hue/hue_sse2.cpp
  src/hue/hue_sse41.cpp
  src/matrix/matrix_avx.cpp
  src/matrix/matrix_fma3.cpp
  src/matrix/matrix_fma4.cpp
  src/matrix/matrix_recipes.cpp
  src/matrix/matrix_sse2.cpp
  src/matrix/matrix_sse3.cpp
  src/matrix/matrix_sse41.cpp
  src/merge/merge_avx.cpp
  src/merge/merge_recipes.cpp
  src/merge/merge_sse2.cpp
  src/merge/merge_sse41.cpp
  src/minmax/minmax_avx.cpp
  src/minmax/minmax_f16c.cpp
  src/minmax/minmax_recipes.cpp
  src/minmax/minmax_sse2.cpp
  src/mirror/mirror_avx.cpp
  src/mirror/mirror_recipes.cpp
  src/mirror/mirror_sse2.cpp
  src/mirror/mirror_ssse3.cpp
  src/pixel/pixel_registry.cpp
  src/power/power_avx.cpp
  src/power/power_avx2.cpp
  src/power/power_fma4.cpp
  src/power/power_recipes.cpp
  src/power/power_sse2.cpp
  src/resample/resample_avx.cpp
  src/resample/resample_avx2.cpp
  src/resample/resample_fma4.cpp
  src/resample/resample_recipes.cpp
  src/resample/resample_sse2.cpp
  src/resample/resample_sse41.cpp
  src/resample/resample_ssse3.cpp
)
function(fastfb_pixel_flags)
  # Only the fusions the kernels write out, so that the sets without fused
  # multiply-adds agree bit for bit with their references.
  set_property(SOURCE ${FASTFB_PIXEL_SOURCES} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
  # The 256-bit float interpolation fuses its products.
  set_property(SOURCE src/resample/resample_avx2.cpp DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    APPEND PROPERTY COMPILE_OPTIONS -mfma)
endfunction()

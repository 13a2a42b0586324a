// Test helpers: a text compressed into one stream of each format the log reader
// recognises, made with the formats' own libraries, and the table of them.
#pragma once

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <string>

namespace compressors {

inline std::string gzip(const std::string& text) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

// bzip2 at the given block size level (1 to 9, which its header names).
inline std::string bzip2_at(const std::string& text, int level) {
  unsigned size = static_cast<unsigned>(text.size() + text.size() / 100 + 600);
  std::string out(size, '\0');
  if (BZ2_bzBuffToBuffCompress(&out[0], &size, const_cast<char*>(text.data()),
                               static_cast<unsigned>(text.size()), level, 0, 0) != BZ_OK)
    return {};
  out.resize(size);
  return out;
}

inline std::string bzip2(const std::string& text) { return bzip2_at(text, 9); }
inline std::string bzip2_fast(const std::string& text) { return bzip2_at(text, 1); }

inline std::string xz(const std::string& text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  size_t used = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<uint8_t*>(&out[0]), &used, out.size()) != LZMA_OK)
    return {};
  out.resize(used);
  return out;
}

// With the content checksum, as the zstd tool writes it: without one, a changed byte of
// the literals cannot be told from the original.
inline std::string zstd(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  if (cctx == nullptr) return {};
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  const size_t used = ZSTD_compress2(cctx, &out[0], out.size(), text.data(), text.size());
  ZSTD_freeCCtx(cctx);
  if (ZSTD_isError(used)) return {};
  out.resize(used);
  return out;
}

// A zstd frame without its content size, so that its header holds a window descriptor
// (with the size, a small frame is one segment without one).
inline std::string zstd_streamed(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()) + 64, '\0');
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  if (cctx == nullptr) return {};
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
  ZSTD_inBuffer in{text.data(), text.size(), 0};
  ZSTD_outBuffer o{&out[0], out.size(), 0};
  size_t left = 0;
  do {
    left = ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end);
  } while (!ZSTD_isError(left) && left != 0);
  ZSTD_freeCCtx(cctx);
  if (ZSTD_isError(left)) return {};
  out.resize(o.pos);
  return out;
}

struct format {
  const char* name;
  std::string (*pack)(const std::string&);
};

inline const format all[] = {{"gzip", gzip},     {"bzip2", bzip2},           {"bzip2 -1", bzip2_fast},
                             {"xz", xz},         {"zstd", zstd},             {"zstd without size", zstd_streamed}};

}  // namespace compressors

#include "tests/support/picture.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace support {
namespace {

// libjpeg's fatal errors call error_exit, which must not return: it jumps back to the decode.
struct Errors {
  jpeg_error_mgr base;
  std::jmp_buf back;
};

void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->back, 1); }

// One decompression; not movable, as libjpeg keeps a pointer to the error manager.
struct Decompression {
  Decompression() {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
  }
  ~Decompression() { jpeg_destroy_decompress(&info); }  // also safe if never created
  Decompression(const Decompression&) = delete;
  Decompression& operator=(const Decompression&) = delete;

  Errors errors{};
  jpeg_decompress_struct info{};
};

// The whole picture as 8-bit red, green, blue triples, rows top-down.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

// Nothing with a destructor lives between the setjmp and the libjpeg calls.
bool ReadRows(Decompression& d, Jpeg picture, Rgb& out) {
  if (setjmp(d.errors.back)) return false;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, picture.bytes, picture.size);
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  d.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d.info);
  out.width = int(d.info.output_width);
  out.height = int(d.info.output_height);
  const size_t stride = size_t(out.width) * 3;
  out.bytes.resize(stride * out.height);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = out.bytes.data() + stride * d.info.output_scanline;
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

Rgb Decode(Jpeg picture) {
  Rgb out;
  if (!picture.bytes || picture.size == 0) return out;
  Decompression d;
  if (!ReadRows(d, picture, out)) return Rgb();
  return out;
}

// The source pixels that destination pixel i of `to` covers when `from` pixels are stretched onto
// it, each with the length of its overlap (in source pixels).
struct Span {
  int first = 0;
  std::vector<double> weights;
};
std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(to);
  const double step = double(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Span& s = spans[i];
    s.first = int(a);
    for (int j = s.first; j < from && j < b; ++j) {
      s.weights.push_back(std::min(b, j + 1.0) - std::max(a, double(j)));
    }
  }
  return spans;
}

uint32_t Pack(double r, double g, double b) {
  auto byte = [](double v) { return uint32_t(std::clamp(int(v + 0.5), 0, 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Box filter: each destination pixel the mean of the source area under it, rows then columns.
std::vector<uint32_t> Averaged(const Rgb& rgb, int width, int height) {
  const std::vector<Span> columns = Spans(rgb.width, width), rows = Spans(rgb.height, height);
  std::vector<double> narrowed(size_t(rgb.height) * width * 3);
  for (int y = 0; y < rgb.height; ++y) {
    const uint8_t* in = rgb.bytes.data() + size_t(y) * rgb.width * 3;
    double* out = narrowed.data() + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Span& s = columns[x];
      double sum[3] = {}, total = 0;
      for (size_t k = 0; k < s.weights.size(); ++k) {
        for (int c = 0; c < 3; ++c) sum[c] += s.weights[k] * in[(s.first + k) * 3 + c];
        total += s.weights[k];
      }
      for (int c = 0; c < 3; ++c) out[x * 3 + c] = sum[c] / total;
    }
  }
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const Span& s = rows[y];
    for (int x = 0; x < width; ++x) {
      double sum[3] = {}, total = 0;
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const double* in = narrowed.data() + ((s.first + k) * width + x) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += s.weights[k] * in[c];
        total += s.weights[k];
      }
      pixels[size_t(y) * width + x] = Pack(sum[0] / total, sum[1] / total, sum[2] / total);
    }
  }
  return pixels;
}

}  // namespace

std::vector<uint32_t> StretchedPixels(Jpeg picture, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const Rgb rgb = Decode(picture);
  if (rgb.bytes.empty()) return {};
  return Averaged(rgb, width, height);
}

Difference Compare(const std::vector<uint32_t>& painted, const std::vector<uint32_t>& expected,
                   int width, const std::function<bool(int, int)>& skip) {
  Difference d;
  if (painted.size() != expected.size() || width <= 0) return d;
  double squares[3] = {};
  size_t compared = 0;
  for (size_t i = 0; i < painted.size(); ++i) {
    if (skip && skip(int(i % width), int(i / width))) continue;
    ++compared;
    for (int c = 0; c < 3; ++c) {
      const double diff = int(painted[i] >> (8 * c) & 0xFF) - int(expected[i] >> (8 * c) & 0xFF);
      squares[c] += diff * diff;
    }
  }
  if (compared == 0) return d;
  for (int c = 0; c < 3; ++c) {
    d.rms[c] = std::sqrt(squares[c] / double(compared));
    d.worst = std::max(d.worst, d.rms[c]);
  }
  return d;
}

}  // namespace support

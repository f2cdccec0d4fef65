#include "audio/synth.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vr {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lowest MIDI note frequency, the reference of absolute cents.
constexpr double kCentsBase = 8.176;
// ln of the −80 dB an exponential segment falls over its length.
constexpr double kExpFall = -9.226;
constexpr float kShortRelease = 0.01f;

int secs_to_samples(double seconds, float rate) {
    return static_cast<int>(seconds * rate);
}

bool in_release(const SynthVoice& v) {
    return v.volume_env.segment == VoiceEnvelope::kRelease;
}
bool sounding(const SynthVoice& v) {
    return v.preset_index >= 0 && v.volume_env.segment >= VoiceEnvelope::kDelay &&
           v.volume_env.segment <= VoiceEnvelope::kSustain;
}

void set_filter_tangent(VoiceLowpass& f, double k) {
    double norm = 1 / (1 + k * f.inverse_q + k * k);
    f.a0 = k * k * norm;
    f.a1 = 2 * f.a0;
    f.b1 = 2 * (k * k - 1) * norm;
    f.b2 = (1 - k * f.inverse_q + k * k) * norm;
}

void set_filter(VoiceLowpass& f, double ratio) {
    set_filter_tangent(f, std::tan(kPi * ratio));
}

// Above this share of the rate the tangent bends too fast for the table's straight lines.
constexpr double kTangentTableTop = 0.45;

float timecents_per_key(float tc_per_key, float tc, int key) {
    double t = tc_per_key * (60 - key) + tc;
    return t < -10000 ? 0.0f : static_cast<float>(std::pow(2.0, t / 1200));
}

// The per-frame loops are built twice, for AVX2 and for the baseline, and the loader picks the
// processor's: the wider registers and three-operand forms cut the work of a frame by about a
// fifth. AVX2 alone brings no fused multiply-add, so every sum rounds as the baseline's does.
#if defined(__x86_64__) && defined(__linux__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VR_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VR_WIDE_CLONES
#define VR_WIDE_CLONES
#endif

// How far inside a bound the position must stay for a frame to skip the bound checks: far more
// than the rounding that 64 repeated additions can gather at any position a sample index reaches.
constexpr double kFastMargin = 0.01;

// Two, four and eight values side by side; each lane computes exactly what a lone value would.
typedef double Pair __attribute__((vector_size(16)));
typedef std::int32_t IndexPair __attribute__((vector_size(8)));
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef std::int32_t QuadIndex __attribute__((vector_size(4 * sizeof(std::int32_t))));
typedef float FloatQuad __attribute__((vector_size(4 * sizeof(float))));

// Floats in a cache line, and the fastest playback whose next block is fetched ahead (above it a
// block spans too many lines for fetching ahead to pay).
constexpr std::size_t kLineFloats = 16;
constexpr double kPrefetchRatio = 16;

// The frames from `position` on, at most `frames`, whose positions stay below `limit`.
int frames_below(double position, double limit, double ratio, int frames) {
    double room = limit - kFastMargin - position;
    if (!(room > 0)) return 0;
    if (ratio == 0) return frames;
    if (!(ratio > 0)) return 0;  // NaN, from a damaged font's pitch: the checked path ends the voice
    double n = std::ceil(room / ratio);
    return n >= frames ? frames : static_cast<int>(n);
}

// A position that a constant step moves within one binade of doubles (between two powers of two)
// moves by one and the same rounded step every frame: each sum rounds to the binade's grid, on
// which the start lies. Counted in units of that grid's spacing the positions are then a start
// plus a multiple of the step, exact in 64-bit integers, so every frame's index and fraction come
// from its own count without waiting for the sum before it, and match the sums bit for bit.
struct GridSteps {
    std::int64_t start = 0, step = 0;  // in grid units
    int fraction_bits = 0;             // grid units below 1
    double unit = 0;                   // the grid's spacing, 2^-fraction_bits
};

// The grid of `frames` steps of `ratio` from `position`, or false when the position is below 1, a
// sum would leave the binade or the step falls half-way between two grid points (which rounds
// to even, by the position).
bool grid_steps(double position, double ratio, int frames, GridSteps& g) {
    if (!(position >= 1) || !(ratio > 0)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(position);
    const int biased = static_cast<int>(bits >> 52);  // 1023 and up: position >= 1
    constexpr int kLastWhole = 1075;                  // from 2^52 up a double has no fraction
    if (biased > kLastWhole) return false;
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    g.fraction_bits = kLastWhole - biased;
    g.unit = std::bit_cast<double>(static_cast<std::uint64_t>(biased - 52) << 52);
    const double step = (position + ratio) - position;  // exact: both lie on the grid
    const double rest = ratio - step;
    if (rest == g.unit / 2 || rest == -g.unit / 2) return false;
    g.start = static_cast<std::int64_t>((bits & kMantissa) | (kMantissa + 1));
    const double per_unit = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + g.fraction_bits) << 52);
    constexpr std::int64_t kBinadeEnd = std::int64_t{1} << 53;
    // A step of a binade or more (a high note near the start of the data, a damaged font's pitch)
    // leaves it at once, and its count might not fit the integers.
    if (!(step * per_unit < static_cast<double>(kBinadeEnd))) return false;
    g.step = static_cast<std::int64_t>(step * per_unit);
    return g.start + (frames + 1) * g.step + 2 < kBinadeEnd;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VR_GRID_AVX2 1
// Interpolates `quads` × 4 frames on the grid into `row`, advancing `g.start`. A frame's two
// samples are read as one pair; the pairs of frames 0 and 1, 2 and 3 share a register and part
// into first and second samples in frame order. A fraction's bits become a double by taking the
// exponent of 2^52, and a float for the sum, whose rounding lies far below the 16-bit output's.
// Written for AVX2 alone: the compiler's own lowering of these steps goes through the shuffle unit
// several times over.
__attribute__((target("avx2"))) void interpolate_grid(const float* data, GridSteps& g, float* row, int quads) {
    const std::int64_t step = g.step, at = g.start;
    const __m256i mask = _mm256_set1_epi64x((std::int64_t{1} << g.fraction_bits) - 1);
    const __m256i two52_bits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(0x1p52), unit = _mm256_set1_pd(g.unit);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m256i shift = _mm256_set1_epi64x(g.fraction_bits);
    const __m256i step4 = _mm256_set1_epi64x(4 * step);
    __m256i counts = _mm256_setr_epi64x(at, at + step, at + 2 * step, at + 3 * step);
    for (int n = 0; n < quads; ++n) {
        __m256d fraction = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(counts, mask), two52_bits));
        __m128 alpha = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(fraction, two52), unit));
        alignas(32) std::int64_t index[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_srlv_epi64(counts, shift));
        counts = _mm256_add_epi64(counts, step4);
        __m128 ab = _mm_castsi128_ps(_mm_loadu_si64(data + index[0]));
        ab = _mm_loadh_pi(ab, reinterpret_cast<const __m64*>(data + index[1]));
        __m128 cd = _mm_castsi128_ps(_mm_loadu_si64(data + index[2]));
        cd = _mm_loadh_pi(cd, reinterpret_cast<const __m64*>(data + index[3]));
        __m128 s0 = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), s1 = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 s = _mm_add_ps(_mm_mul_ps(s0, _mm_sub_ps(one, alpha)), _mm_mul_ps(s1, alpha));
        _mm_storeu_ps(row + 4 * n, s);
    }
    g.start = at + 4 * step * quads;
}
#else
void interpolate_grid(const float*, GridSteps&, float*, int) {}
#endif

// A sample between two, `alpha` of the way: the step from the position's exact fraction to a float
// is the only rounding of the position, the same in every path that reaches the frame.
inline float lerp(float s0, float s1, double alpha) {
    const auto a = static_cast<float>(alpha);
    return s0 * (1 - a) + s1 * a;
}

// Writes the voice's linearly interpolated samples into `row` from its position on, advancing
// it, until `frames` are made or the region ends; gives the frames made. Between the loop's
// ends and the data's end the checks are left out; the frames at a bound take them one by one.
template <bool kGrid>
int interpolate_from(SynthVoice& v, const std::vector<float>& samples, double ratio, float* row, int frames) {
    const float* data = samples.data();
    const std::size_t sample_count = samples.size();
    const bool looping = v.loop_start < v.loop_end;
    const double end = v.region->end;
    double limit = std::min(end, static_cast<double>(sample_count) - 1);
    if (looping)
        limit = std::min(limit, ratio <= 1 ? static_cast<double>(v.loop_end) : v.loop_end + 1.0 - ratio);
    double position = v.position;
    int i = 0;
    while (i < frames && position < end) {
        // Four frames at a time, then two; a position here lies below the data's length, which a
        // RIFF file keeps below 2^31 values, and is not negative: an index read as unsigned needs
        // no widening of its sign.
        const int fast_end = i + frames_below(position, limit, ratio, frames - i);
        GridSteps grid;
        if (kGrid && fast_end - i >= 4 && grid_steps(position, ratio, fast_end - i, grid)) {
            const int quads = (fast_end - i) / 4;
            interpolate_grid(data, grid, row + i, quads);
            i += 4 * quads;
            position = static_cast<double>(grid.start) * grid.unit;
        }
        for (; i + 3 < fast_end; i += 4) {
            const double p1 = position + ratio, p2 = p1 + ratio, p3 = p2 + ratio;
            Quad at{position, p1, p2, p3};
            position = p3 + ratio;
            QuadIndex index = __builtin_convertvector(at, QuadIndex);
            FloatQuad alpha = __builtin_convertvector(at - __builtin_convertvector(index, Quad), FloatQuad);
            const float* p[4];
            for (int k = 0; k < 4; ++k) p[k] = data + static_cast<std::uint32_t>(index[k]);
            FloatQuad s0{p[0][0], p[1][0], p[2][0], p[3][0]}, s1{p[0][1], p[1][1], p[2][1], p[3][1]};
            FloatQuad s = s0 * (1 - alpha) + s1 * alpha;
            std::memcpy(row + i, &s, sizeof s);
        }
        for (; i + 1 < fast_end; i += 2) {
            Pair at{position, position + ratio};
            position = at[1] + ratio;
            IndexPair index = __builtin_convertvector(at, IndexPair);
            Pair alpha = at - __builtin_convertvector(index, Pair);
            const float* p0 = data + static_cast<std::uint32_t>(index[0]);
            const float* p1 = data + static_cast<std::uint32_t>(index[1]);
            row[i] = lerp(p0[0], p0[1], alpha[0]), row[i + 1] = lerp(p1[0], p1[1], alpha[1]);
        }
        if (i < fast_end) {
            auto at = static_cast<std::int64_t>(position);
            row[i++] = lerp(data[at], data[at + 1], position - static_cast<double>(at));
            position += ratio;
        }
        if (i == frames || !(position < end)) break;
        std::size_t at = static_cast<std::size_t>(position);
        std::size_t next = looping && at >= v.loop_end ? v.loop_start : at + 1;
        row[i++] = lerp(at < sample_count ? data[at] : 0.0f, next < sample_count ? data[next] : 0.0f,
                        position - static_cast<double>(at));
        position += ratio;
        if (looping && position >= v.loop_end + 1.0) position -= v.loop_end - v.loop_start + 1.0;
    }
    v.position = position;
    // The next block's stretch of the data is asked for now: with many voices each reading its
    // own sample, the values would otherwise come from memory one cache line at a time, each a
    // wait.
    if (position < end && ratio > 0 && ratio < kPrefetchRatio) {
        const double ahead = std::min(position + ratio * frames + 2, end);
        for (auto at = static_cast<std::size_t>(position); at < ahead; at += kLineFloats)
            __builtin_prefetch(data + at);
    }
    return i;
}

// The interpolation built for AVX2, with its grid steps inlined (flatten), and for the baseline,
// without them; the renderer takes the one the processor runs.
#ifdef VR_GRID_AVX2
__attribute__((target("avx2"), flatten)) int interpolate_wide(SynthVoice& v, const std::vector<float>& samples,
                                                              double ratio, float* row, int frames) {
    return interpolate_from<true>(v, samples, ratio, row, frames);
}
#endif
int interpolate_plain(SynthVoice& v, const std::vector<float>& samples, double ratio, float* row, int frames) {
    return interpolate_from<false>(v, samples, ratio, row, frames);
}
using Interpolation = int (*)(SynthVoice&, const std::vector<float>&, double, float*, int);
Interpolation pick_interpolation() {
#ifdef VR_GRID_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return interpolate_wide;
#endif
    return interpolate_plain;
}

typedef float Floats8 __attribute__((vector_size(8 * sizeof(float))));

// Four rows of four values turned into four columns within each half of four vectors: a
// transposition, its own inverse, in two rounds of shuffles that AVX takes one instruction each.
[[gnu::always_inline]] inline void transpose_halves(Floats8* q) {
    const Floats8 t0 = __builtin_shufflevector(q[0], q[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t1 = __builtin_shufflevector(q[0], q[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats8 t2 = __builtin_shufflevector(q[2], q[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t3 = __builtin_shufflevector(q[2], q[3], 2, 10, 3, 11, 6, 14, 7, 15);
    q[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    q[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    q[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    q[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Eight frames of eight rows as eight vectors, one a frame: each vector is read as two halves,
// four frames of a row and of the row four on, so that the halves' transposition finishes the
// job with no shuffle across them. Writing back is the same steps reversed.
[[gnu::always_inline]] inline void load_frames(float* const* rows, int i, Floats8* q) {
    for (int h = 0; h < 2; ++h)
        for (int j = 0; j < 4; ++j) {
            FloatQuad lo, hi;
            std::memcpy(&lo, rows[j] + i + 4 * h, sizeof lo);
            std::memcpy(&hi, rows[j + 4] + i + 4 * h, sizeof hi);
            q[4 * h + j] = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    transpose_halves(q);
    transpose_halves(q + 4);
}
[[gnu::always_inline]] inline void store_frames(float* const* rows, int i, Floats8* q) {
    transpose_halves(q);
    transpose_halves(q + 4);
    for (int h = 0; h < 2; ++h)
        for (int j = 0; j < 4; ++j) {
            const FloatQuad lo = __builtin_shufflevector(q[4 * h + j], q[4 * h + j], 0, 1, 2, 3);
            const FloatQuad hi = __builtin_shufflevector(q[4 * h + j], q[4 * h + j], 4, 5, 6, 7);
            std::memcpy(rows[j] + i + 4 * h, &lo, sizeof lo);
            std::memcpy(rows[j + 4] + i + 4 * h, &hi, sizeof hi);
        }
}

// Runs the low-pass filters of 8 × K voices over their rows, a vector of eight a frame: each
// filter is a chain of dependent steps, and eight side by side, K such vectors eight frames at a
// time in turn, keep the floating-point units busy where one would wait. The step is the
// transposed direct form with its sums regrouped so that a frame's output waits on the last one
// through a single multiply and subtraction, the rest being ready ahead; floats carry it, the
// coefficients and the state kept in doubles between blocks. It is built into each of the
// lowpass_octets functions below, so that every clone of those has its own copy.
template <int K>
[[gnu::always_inline]] inline void lowpass(float* const* rows, VoiceLowpass* const* filters, int frames) {
    struct Chain {
        Floats8 a0, a1, b1, b2;
        // The last output and input, and the state left by the frame before the last and by the
        // last: a frame's sum takes the input and the older state, ready ahead, and then the last
        // output's share. Entering, the last output and input count as 0 and z1 stands in.
        Floats8 out, last, z2_before, z2_last;
    } c[K];
    for (int k = 0; k < K; ++k) {
        Chain& h = c[k];
        for (int j = 0; j < 8; ++j) {
            const VoiceLowpass& f = *filters[8 * k + j];
            h.a0[j] = static_cast<float>(f.a0), h.a1[j] = static_cast<float>(f.a1);
            h.b1[j] = static_cast<float>(f.b1), h.b2[j] = static_cast<float>(f.b2);
            h.z2_before[j] = static_cast<float>(f.z1), h.z2_last[j] = static_cast<float>(f.z2);
        }
        h.out = Floats8{}, h.last = Floats8{};
    }
    auto step = [](Chain& h, Floats8& s) {
        const Floats8 sa0 = s * h.a0;
        const Floats8 o = ((sa0 + h.last * h.a1) + h.z2_before) - h.b1 * h.out;
        h.z2_before = h.z2_last;
        h.z2_last = sa0 - h.b2 * o;
        h.last = s, h.out = o, s = o;
    };
    int i = 0;
    for (; i + 8 <= frames; i += 8)
#pragma GCC unroll 2
        for (int k = 0; k < K; ++k) {
            Floats8 q[8];
            load_frames(rows + 8 * k, i, q);
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) step(c[k], q[j]);
            store_frames(rows + 8 * k, i, q);
        }
    for (; i < frames; ++i)
        for (int k = 0; k < K; ++k) {
            float* const* r = rows + 8 * k;
            Floats8 o;
            for (int j = 0; j < 8; ++j) o[j] = r[j][i];
            step(c[k], o);
            for (int j = 0; j < 8; ++j) r[j][i] = o[j];
        }
    for (int k = 0; k < K; ++k) {
        const Chain& h = c[k];
        const Floats8 z1 = (h.last * h.a1 + h.z2_before) - h.b1 * h.out;
        for (int j = 0; j < 8; ++j) filters[8 * k + j]->z1 = z1[j], filters[8 * k + j]->z2 = h.z2_last[j];
    }
}

// The filter runs for one and two vectors of voices. Each is a plain function: not every compiler
// builds clones of a function template.
VR_WIDE_CLONES void lowpass_octets1(float* const* rows, VoiceLowpass* const* filters, int frames) {
    lowpass<1>(rows, filters, frames);
}
VR_WIDE_CLONES void lowpass_octets2(float* const* rows, VoiceLowpass* const* filters, int frames) {
    lowpass<2>(rows, filters, frames);
}
using LowpassRun = void (*)(float* const*, VoiceLowpass* const*, int);
constexpr LowpassRun kLowpassRuns[] = {lowpass_octets1, lowpass_octets2};

// Adds a voice's row to the block's mix at its left and right gains.
VR_WIDE_CLONES void mix_row(const float* row, float left_gain, float right_gain, int frames, float* left,
                            float* right) {
    for (int i = 0; i < frames; ++i) {
        left[i] += row[i] * left_gain;
        right[i] += row[i] * right_gain;
    }
}

// Adds `count` voices' rows (`stride` values apart) to the block's mix at their gains, eight
// frames at a time: the mix is read and written once for all of them, and each frame's sum still
// takes the rows one after another, as mix_row would.
VR_WIDE_CLONES void mix_rows(const float* rows, int stride, const float* left_gains, const float* right_gains,
                             int count, int frames, float* left, float* right) {
    constexpr int kMostRows = 16;
    if (count > kMostRows) {
        for (int k = 0; k < count; ++k)
            mix_row(rows + k * stride, left_gains[k], right_gains[k], frames, left, right);
        return;
    }
    Floats8 lg[kMostRows], rg[kMostRows];
    for (int k = 0; k < count; ++k) lg[k] = Floats8{} + left_gains[k], rg[k] = Floats8{} + right_gains[k];
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        Floats8 l, r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        for (int k = 0; k < count; ++k) {
            Floats8 x;
            std::memcpy(&x, rows + k * stride + i, sizeof x);
            l += x * lg[k];
            r += x * rg[k];
        }
        std::memcpy(left + i, &l, sizeof l);
        std::memcpy(right + i, &r, sizeof r);
    }
    for (; i < frames; ++i)
        for (int k = 0; k < count; ++k) {
            left[i] += rows[k * stride + i] * left_gains[k];
            right[i] += rows[k * stride + i] * right_gains[k];
        }
}

// Eight values side by side, for turning the mix into 16-bit frames.
typedef std::int32_t Ints8 __attribute__((vector_size(8 * sizeof(std::int32_t))));
typedef std::int16_t Shorts8 __attribute__((vector_size(8 * sizeof(std::int16_t))));
typedef std::int16_t Shorts16 __attribute__((vector_size(16 * sizeof(std::int16_t))));

// Writes the mix as interleaved 16-bit stereo. Scaled first and held inside the 16-bit range
// after: the same values as clipping the mix at ±1 before scaling, without a branch in the way of
// the vector units; eight frames go at a time, each lane as the lone value would.
VR_WIDE_CLONES void to_16_bits(const float* left, const float* right, std::int16_t* out, int frames) {
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        Floats8 l, r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        auto held = [](const Floats8& x) {
            Floats8 y = x * 32767.5f;
            y = y < -32768.0f ? Floats8{} - 32768.0f : y;
            y = y > 32767.0f ? Floats8{} + 32767.0f : y;
            return __builtin_convertvector(__builtin_convertvector(y, Ints8), Shorts8);
        };
        Shorts16 frames16 =
            __builtin_shufflevector(held(l), held(r), 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(out + 2 * i, &frames16, sizeof frames16);
    }
    auto held = [](float x) {
        float y = x * 32767.5f;
        y = y < -32768.0f ? -32768.0f : y;
        y = y > 32767.0f ? 32767.0f : y;
        return static_cast<std::int16_t>(static_cast<std::int32_t>(y));
    };
    for (; i < frames; ++i) out[2 * i] = held(left[i]), out[2 * i + 1] = held(right[i]);
}

}  // namespace

void Synth::set_up(float rate) {
    output_rate = rate > 0 ? rate : 44100;
    global_gain = kGlobalGain;
    voices.assign(kVoiceCount, SynthVoice{});
    make_tangents();
    all_notes_off();
}

SynthChannel* Synth::channels_grow(int channel) {
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    if (static_cast<int>(channels.size()) <= channel) channels.resize(static_cast<std::size_t>(channel) + 1);
    return &channels[static_cast<std::size_t>(channel)];
}

int Synth::active_voices() const {
    return static_cast<int>(
        std::count_if(voices.begin(), voices.end(), [](const SynthVoice& v) { return v.preset_index >= 0; }));
}

void Synth::midi_message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (status < 0x80 || status > 0xEF) return;
    int channel = status & 0x0F;
    switch (status >> 4) {
        case 0x8:
            note_off(channel, data1);
            break;
        case 0x9:
            if (channel >= static_cast<int>(channels.size())) break;
            if (data2 == 0)
                note_off(channel, data1);
            else
                note_on(channel, data1, data2 / 127.0f);
            break;
        case 0xB:
            control_change(channel, data1, data2);
            break;
        case 0xC:
            program_change(channel, data1);
            break;
        case 0xE:
            pitch_bend(channel, data1 | (data2 << 7));
            break;
        default:
            break;
    }
}

SynthVoice* Synth::choose_voice(const SynthRegion& region, int preset_index) {
    if (region.exclusive_group != 0) {
        for (SynthVoice& v : voices)
            if (v.preset_index == preset_index && v.region &&
                v.region->exclusive_group == region.exclusive_group &&
                v.volume_env.segment < VoiceEnvelope::kDone)
                envelope_release(v);
    }
    for (SynthVoice& v : voices)
        if (v.preset_index < 0) return &v;
    SynthVoice* best = nullptr;
    int best_age = 0;
    for (SynthVoice& v : voices) {
        if (!in_release(v)) continue;
        float release = v.volume_env.params.release > 0 ? v.volume_env.params.release : kShortRelease;
        int age = secs_to_samples(release, output_rate) - v.volume_env.samples;
        if (!best || age > best_age) best = &v, best_age = age;
    }
    return best;
}

void Synth::note_on(int channel, int key, float velocity) {
    if (channel < 0 || channel >= static_cast<int>(channels.size())) return;
    int preset_index = channels[static_cast<std::size_t>(channel)].preset_index;
    if (preset_index >= static_cast<int>(presets.size()) || voices.empty()) return;
    std::uint32_t play_number = play_counter++;
    int midi_velocity = static_cast<int>(127 * velocity);
    for (const SynthRegion& region : presets[static_cast<std::size_t>(preset_index)].regions) {
        if (key < region.low_key || key > region.high_key || midi_velocity < region.low_velocity ||
            midi_velocity > region.high_velocity)
            continue;
        SynthVoice* voice = choose_voice(region, preset_index);
        if (!voice) continue;
        SynthVoice& v = *voice;
        v = SynthVoice{};
        v.region = &region;
        v.preset_index = preset_index;
        v.key = key;
        v.play_number = play_number;
        v.note_gain = global_gain - region.attenuation - 20 * std::log10(1 / velocity);
        voice_pitch(v, channel);
        v.position = region.offset;
        if (region.loop_mode != 0 && region.loop_start < region.loop_end)
            v.loop_start = region.loop_start, v.loop_end = region.loop_end;
        v.volume_env.params = region.volume_env;
        v.mod_env.params = region.mod_env;
        for (VoiceEnvelope* e : {&v.volume_env, &v.mod_env}) {
            EnvelopeParams& p = e->params;
            if (p.key_to_hold != 0) p.hold = timecents_per_key(p.key_to_hold, p.hold, key);
            if (p.key_to_decay != 0) p.decay = timecents_per_key(p.key_to_decay, p.decay, key);
            e->velocity = static_cast<std::uint16_t>(midi_velocity);
        }
        v.volume_env.is_volume = true;
        envelope_next(v.volume_env, VoiceEnvelope::kNone);
        envelope_next(v.mod_env, VoiceEnvelope::kNone);
        v.filter.inverse_q = 1 / std::pow(10.0, region.filter_q / 200.0);
        double ratio = region.filter_cutoff <= 13500
                           ? kCentsBase * std::pow(2.0, region.filter_cutoff / 1200.0) / output_rate
                           : 1;
        v.filter.active = ratio < 0.499;
        if (v.filter.active) set_filter(v.filter, ratio);
        v.mod_lfo.samples_until_start = secs_to_samples(region.mod_lfo_delay, output_rate);
        v.mod_lfo.delta = static_cast<float>(4 * kCentsBase *
                                             std::pow(2.0, region.mod_lfo_frequency / 1200.0) / output_rate);
        v.vib_lfo.samples_until_start = secs_to_samples(region.vib_lfo_delay, output_rate);
        v.vib_lfo.delta = static_cast<float>(4 * kCentsBase *
                                             std::pow(2.0, region.vib_lfo_frequency / 1200.0) / output_rate);
    }
}

void Synth::make_tangents() {
    // Capacity for the most entries any rate has, so that a new rate allocates nothing.
    m_tangents.reserve(static_cast<std::size_t>(13500 / kTangentStepCents) + 1);
    m_tangents.clear();
    m_tangents_rate = output_rate;
    for (int i = 0;; ++i) {
        double cents = i * kTangentStepCents;
        double fr = kCentsBase * std::pow(2.0, cents / 1200) / output_rate;
        if (cents > 13500 || fr > kTangentTableTop) break;
        m_tangents.push_back(std::tan(kPi * fr));
    }
}

void Synth::sweep_filter(VoiceLowpass& filter, double cutoff) {
    if (output_rate != m_tangents_rate) make_tangents();
    double at = cutoff * (1 / kTangentStepCents);
    if (at >= 0 && at < static_cast<double>(m_tangents.size()) - 1) {
        auto i = static_cast<std::size_t>(at);
        double k = m_tangents[i] + (m_tangents[i + 1] - m_tangents[i]) * (at - static_cast<double>(i));
        filter.active = true;
        set_filter_tangent(filter, k);
        return;
    }
    double fr = kCentsBase * std::pow(2.0, cutoff / 1200) / output_rate;
    filter.active = cutoff <= 13500 && fr < 0.499;
    if (filter.active) set_filter(filter, fr);
}

void Synth::set_pan(SynthVoice& v, float p) const {
    if (p <= -0.5f)
        v.left = 1, v.right = 0;
    else if (p >= 0.5f)
        v.left = 0, v.right = 1;
    else
        v.left = std::sqrt(0.5f - p), v.right = std::sqrt(0.5f + p);
}

void Synth::voice_pitch(SynthVoice& v, int channel) {
    const SynthChannel& c = channels[static_cast<std::size_t>(channel)];
    const SynthRegion& r = *v.region;
    v.channel = channel;
    v.note_gain += c.gain;
    double shift = c.pitch_wheel == 8192
                       ? c.tuning
                       : c.pitch_wheel / 16383.0 * c.pitch_range * 2 - c.pitch_range + c.tuning;
    double note =
        r.key_tracking / 100.0 * (r.tune / 100.0 + r.transpose + v.key - r.key_centre) + r.key_centre + shift;
    v.pitch = note * 100;
    v.pitch_factor = r.sample_rate / (output_rate * std::pow(2.0, r.key_centre / 12.0));
    set_pan(v, r.pan + c.pan_offset);
}

void Synth::channel_pitch_wheel(int channel) {
    for (SynthVoice& v : voices) {
        if (v.preset_index < 0 || v.channel != channel) continue;
        float gain = v.note_gain;
        voice_pitch(v, channel);
        v.note_gain = gain;  // only the pitch is re-computed
    }
}

void Synth::note_off(int channel, int key) {
    if (channel < 0 || channel >= static_cast<int>(channels.size())) return;
    SynthVoice* oldest = nullptr;
    for (SynthVoice& v : voices)
        if (v.preset_index >= 0 && v.channel == channel && v.key == key && !in_release(v) &&
            v.volume_env.segment < VoiceEnvelope::kRelease && !v.held_by_sustain &&
            (!oldest || v.play_number < oldest->play_number))
            oldest = &v;
    if (!oldest) return;
    std::uint32_t number = oldest->play_number;
    bool sustain = channels[static_cast<std::size_t>(channel)].sustain;
    for (SynthVoice& v : voices) {
        if (v.preset_index < 0 || v.play_number != number || v.channel != channel || v.key != key) continue;
        if (sustain)
            v.held_by_sustain = true;
        else
            envelope_set_segment(v);
    }
}

void Synth::envelope_next(VoiceEnvelope& e, int current) const {
    const EnvelopeParams& p = e.params;
    const float r = output_rate;
    switch (current) {
        case VoiceEnvelope::kNone:
            e.samples = secs_to_samples(p.delay, r);
            if (e.samples > 0) {
                e.segment = VoiceEnvelope::kDelay, e.level = 0, e.slope = 0, e.exponential = false;
                return;
            }
            [[fallthrough]];
        case VoiceEnvelope::kDelay: {
            double attack = e.is_volume ? p.attack : p.attack * ((145 - e.velocity) / 144.0);
            e.samples = secs_to_samples(attack, r);
            if (e.samples > 0) {
                e.segment = VoiceEnvelope::kAttack, e.level = 0, e.exponential = false;
                e.slope = 1.0f / static_cast<float>(e.samples);
                return;
            }
            [[fallthrough]];
        }
        case VoiceEnvelope::kAttack:
            e.samples = secs_to_samples(p.hold, r);
            if (e.samples > 0) {
                e.segment = VoiceEnvelope::kHold, e.level = 1, e.slope = 0, e.exponential = false;
                return;
            }
            [[fallthrough]];
        case VoiceEnvelope::kHold:
            e.samples = secs_to_samples(p.decay, r);
            if (e.samples > 0) {
                e.segment = VoiceEnvelope::kDecay, e.level = 1;
                if (e.is_volume) {
                    double step = kExpFall / e.samples;
                    e.slope = static_cast<float>(std::exp(step));
                    e.exponential = true;
                    if (p.sustain > 0) e.samples = static_cast<int>(std::log(p.sustain) / step);
                } else {
                    e.slope = -1.0f / static_cast<float>(e.samples);
                    e.exponential = false;
                    e.samples = secs_to_samples(p.decay * (1 - p.sustain), r);
                }
                if (e.samples > 0) return;
            }
            [[fallthrough]];
        case VoiceEnvelope::kDecay:
            e.segment = VoiceEnvelope::kSustain, e.level = p.sustain, e.slope = 0, e.exponential = false;
            e.samples = 0x7FFFFFFF;
            return;
        case VoiceEnvelope::kSustain: {
            e.segment = VoiceEnvelope::kRelease;
            e.samples = secs_to_samples(p.release > 0 ? p.release : kShortRelease, r);
            if (e.samples < 1) e.samples = 1;
            if (e.is_volume) {
                e.slope = static_cast<float>(std::exp(kExpFall / e.samples));
                e.exponential = true;
            } else {
                e.slope = -e.level / static_cast<float>(e.samples);
                e.exponential = false;
            }
            return;
        }
        default:
            e.segment = VoiceEnvelope::kDone, e.level = 0, e.slope = 0, e.exponential = false;
            e.samples = 0x7FFFFFF;
            return;
    }
}

void Synth::envelope_set_segment(SynthVoice& v) {
    envelope_next(v.volume_env, VoiceEnvelope::kSustain);
    envelope_next(v.mod_env, VoiceEnvelope::kSustain);
    if (v.region && v.region->loop_mode == 2) v.loop_end = v.loop_start;
}

void Synth::envelope_release(SynthVoice& v) {
    for (VoiceEnvelope* e : {&v.volume_env, &v.mod_env}) {
        e->params.release = kShortRelease;
        envelope_next(*e, VoiceEnvelope::kSustain);
        e->params.release = 0;
    }
}

void Synth::update_gain(int channel) {
    SynthChannel& c = channels[static_cast<std::size_t>(channel)];
    double g = std::pow(c.volume / 16383.0 * (c.expression / 16383.0), 3);
    float db = g <= 0.00001 ? -100.0f : static_cast<float>(20 * std::log10(g));
    if (db == c.gain) return;
    for (SynthVoice& v : voices)
        if (sounding(v) && v.channel == channel) v.note_gain += db - c.gain;
    c.gain = db;
}

void Synth::rpn_action(int channel, bool msb_only, int value) {
    SynthChannel& c = channels[static_cast<std::size_t>(channel)];
    int d = c.data_entry;
    if (c.rpn == 0) {
        float range = static_cast<float>((d >> 7) + (d & 0x7F) * 0.01);
        if (range != c.pitch_range) {
            c.pitch_range = range;
            if (c.pitch_wheel != 8192) channel_pitch_wheel(channel);
        }
    } else if (c.rpn == 1) {
        float tuning = static_cast<float>(static_cast<int>(c.tuning) + (d - 8192) / 8192.0);
        if (tuning != c.tuning) c.tuning = tuning, channel_pitch_wheel(channel);
    } else if (c.rpn == 2 && msb_only) {
        float tuning = static_cast<float>((c.tuning - static_cast<int>(c.tuning)) + (value - 64));
        if (tuning != c.tuning) c.tuning = tuning, channel_pitch_wheel(channel);
    }
}

void Synth::control_change(int channel, int controller, int value) {
    SynthChannel* cp = channels_grow(channel);
    if (!cp) return;
    SynthChannel& c = *cp;
    auto set_hi = [&](std::uint16_t& field) {
        field = static_cast<std::uint16_t>((field & 0x7F) | ((value & 0x7F) << 7));
    };
    auto set_lo = [&](std::uint16_t& field) {
        field = static_cast<std::uint16_t>((field & 0x3F80) | (value & 0x7F));
    };
    switch (controller) {
        case 0:
            c.bank = static_cast<std::uint16_t>(0x8000 | value);
            break;
        case 32:
            c.bank = static_cast<std::uint16_t>(value + ((c.bank & 0x8000) ? (c.bank & 0x7F) << 7 : 0));
            break;
        case 6:
            set_hi(c.data_entry), rpn_action(channel, true, value);
            break;
        case 38:
            set_lo(c.data_entry), rpn_action(channel, false, value);
            break;
        case 7:
        case 39:
        case 11:
        case 43: {
            std::uint16_t& field = controller == 7 || controller == 39 ? c.volume : c.expression;
            controller < 32 ? set_hi(field) : set_lo(field);
            update_gain(channel);
            break;
        }
        case 10:
        case 42:
            controller == 10 ? set_hi(c.pan) : set_lo(c.pan);
            c.pan_offset = c.pan / 16383.0f - 0.5f;
            for (SynthVoice& v : voices)
                if (sounding(v) && v.channel == channel) set_pan(v, v.region->pan + c.pan_offset);
            break;
        case 64: {
            bool on = value >= 64;
            if (on == c.sustain) break;
            c.sustain = on;
            if (!on)
                for (SynthVoice& v : voices)
                    if (v.preset_index >= 0 && v.channel == channel && v.held_by_sustain && !in_release(v))
                        envelope_set_segment(v);
            break;
        }
        case 98:
        case 99:
            c.rpn = 0xFFFF;
            break;
        case 100:
            c.rpn = c.rpn == 0xFFFF ? static_cast<std::uint16_t>(value)
                                    : static_cast<std::uint16_t>((c.rpn & 0x3F80) | value);
            break;
        case 101:
            c.rpn = c.rpn == 0xFFFF ? static_cast<std::uint16_t>(value << 7)
                                    : static_cast<std::uint16_t>((c.rpn & 0x7F) | (value << 7));
            break;
        case 120:
            for (SynthVoice& v : voices)
                if (v.preset_index >= 0 && v.channel == channel &&
                    (!in_release(v) || v.volume_env.params.release != 0))
                    envelope_release(v);
            break;
        case 121: {
            c.bank = 0, c.pan = 8192, c.volume = 16383, c.expression = 16383, c.rpn = 0xFFFF,
            c.data_entry = 0;
            for (SynthVoice& v : voices)
                if (sounding(v) && v.channel == channel) {
                    v.note_gain -= c.gain;
                    set_pan(v, v.region->pan);
                }
            c.gain = 0, c.pan_offset = 0;
            bool repitch = (c.pitch_range != 2 && c.pitch_wheel != 8192) || c.tuning != 0;
            c.pitch_range = 2, c.tuning = 0;
            if (repitch) channel_pitch_wheel(channel);
            break;
        }
        case 123:
            for (SynthVoice& v : voices)
                if (sounding(v) && v.channel == channel) envelope_set_segment(v);
            break;
        default:
            break;
    }
}

int Synth::first_preset(int program, int bank) const {
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].program == program && presets[i].bank == bank) return static_cast<int>(i);
    return -1;
}

void Synth::program_change(int channel, int program) {
    SynthChannel* c = channels_grow(channel);
    if (!c) return;
    int b = c->bank & 0x7FFF;
    int found = -1;
    if (channel == 9) {
        const int tries[4][2] = {{program, b | 128}, {program, 128}, {0, 128}, {program, b}};
        for (const auto& t : tries)
            if ((found = first_preset(t[0], t[1])) >= 0) break;
    } else {
        found = first_preset(program, b);
    }
    if (found < 0) found = first_preset(program, 0);
    if (found >= 0) c->preset_index = static_cast<std::uint16_t>(found);
}

void Synth::pitch_bend(int channel, int wheel) {
    SynthChannel* c = channels_grow(channel);
    if (!c || c->pitch_wheel == wheel) return;
    c->pitch_wheel = static_cast<std::uint16_t>(wheel);
    channel_pitch_wheel(channel);
}

void Synth::all_notes_off() {
    for (int n = 0; n < kChannelCount; ++n) {
        for (SynthVoice& v : voices)
            if (sounding(v) && v.channel == n) envelope_set_segment(v);
        if (n < static_cast<int>(channels.size()) && channels[static_cast<std::size_t>(n)].sustain)
            control_change(n, 64, 0);
        control_change(n, 121, 0);
        SynthChannel& c = channels[static_cast<std::size_t>(n)];
        int bank = n == 9 ? 128 : 0;
        int found = first_preset(0, bank);
        if (found >= 0)
            c.preset_index = static_cast<std::uint16_t>(found), c.bank = static_cast<std::uint16_t>(bank);
    }
}

void Synth::render(std::int16_t* out, int frames) {
    while (frames > 0) {
        int block = std::min(frames, kBlockFrames);
        render_block(out, block);
        out += 2 * block;
        frames -= block;
    }
}

void Synth::render_block(std::int16_t* out, int frames) {
    std::fill_n(m_left, frames, 0.0f);
    std::fill_n(m_right, frames, 0.0f);
    SynthVoice* group[kGroupVoices];
    int count = 0;
    for (SynthVoice& v : voices) {
        if (v.preset_index < 0) continue;
        group[count++] = &v;
        if (count == kGroupVoices) render_group(group, count, frames), count = 0;
    }
    if (count > 0) render_group(group, count, frames);
    to_16_bits(m_left, m_right, out, frames);
}

void Synth::render_group(SynthVoice* const* group, int count, int frames) {
    float left_gains[kGroupVoices], right_gains[kGroupVoices];
    int made[kGroupVoices];
    int swept[kGroupVoices];  // the voices whose filters move, swept apart
    int sweeps = 0;
    for (int k = 0; k < count; ++k) {
        SynthVoice& v = *group[k];
        const SynthRegion& r = *v.region;
        bool dyn_pitch = r.mod_lfo_to_pitch || r.mod_env_to_pitch || r.vib_lfo_to_pitch;
        bool dyn_filter = r.mod_lfo_to_cutoff || r.mod_env_to_cutoff;
        bool dyn_gain = r.mod_lfo_to_volume != 0;
        bool use_mod_env = r.mod_env_to_pitch || r.mod_env_to_cutoff;
        bool use_mod_lfo = v.mod_lfo.delta != 0 && (r.mod_lfo_to_pitch || r.mod_lfo_to_cutoff || dyn_gain);
        bool use_vib_lfo = v.vib_lfo.delta != 0 && r.vib_lfo_to_pitch;

        // The powers and the filter's tangent are worked out again only when their input moved.
        double cents = dyn_pitch
                           ? v.pitch + v.mod_lfo.level * r.mod_lfo_to_pitch +
                                 v.vib_lfo.level * r.vib_lfo_to_pitch + v.mod_env.level * r.mod_env_to_pitch
                           : v.pitch;
        if (cents != v.ratio_cents || v.pitch_factor != v.ratio_factor) {
            v.ratio = std::pow(2.0, cents / 1200) * v.pitch_factor;
            v.ratio_cents = cents, v.ratio_factor = v.pitch_factor;
        }
        if (dyn_filter) {
            double f = r.filter_cutoff + v.mod_lfo.level * r.mod_lfo_to_cutoff +
                       v.mod_env.level * r.mod_env_to_cutoff;
            if (f != v.cutoff) {
                swept[sweeps++] = k;
                v.cutoff = f;
            }
        }
        double gain_db = dyn_gain ? v.note_gain + v.mod_lfo.level * r.mod_lfo_to_volume * 0.1 : v.note_gain;
        if (gain_db != v.gain_db) {
            v.gain = gain_db <= -100 ? 0.0f : static_cast<float>(std::pow(10.0, gain_db / 20));
            v.gain_db = gain_db;
        }
        float gain = v.gain * v.volume_env.level;
        left_gains[k] = gain * v.left, right_gains[k] = gain * v.right;

        auto step_envelope = [&](VoiceEnvelope& e) {
            if (e.exponential) {
                if (e.slope != e.block_slope || frames != e.block_frames) {
                    e.block_factor = std::pow(e.slope, static_cast<float>(frames));
                    e.block_slope = e.slope, e.block_frames = frames;
                }
                e.level *= e.block_factor;
            } else {
                e.level += e.slope * static_cast<float>(frames);
            }
            e.samples -= frames;
            if (e.samples <= 0) envelope_next(e, e.segment);
        };
        step_envelope(v.volume_env);
        if (use_mod_env) step_envelope(v.mod_env);
        auto step_lfo = [&](VoiceLfo& l) {
            if (l.samples_until_start > frames) {
                l.samples_until_start -= frames;
                return;
            }
            l.level += l.delta * static_cast<float>(frames);
            if (l.level > 1)
                l.level = 2 - l.level, l.delta = -l.delta;
            else if (l.level < -1)
                l.level = -2 - l.level, l.delta = -l.delta;
        };
        if (use_mod_lfo) step_lfo(v.mod_lfo);
        if (use_vib_lfo) step_lfo(v.vib_lfo);
    }
    // Apart from the voices' other work, so that the sweeps' divisions and table reads overlap.
    for (int n = 0; n < sweeps; ++n) sweep_filter(group[swept[n]]->filter, group[swept[n]]->cutoff);
    static const Interpolation interpolate = pick_interpolation();
    for (int k = 0; k < count; ++k) made[k] = interpolate(*group[k], samples, group[k]->ratio, m_rows[k], frames);

    // The group's filtered voices that made the whole block run side by side, a last part-filled
    // vector with spare lanes that filter nothing of use; a voice that ended within the block runs
    // alone, with spare lanes too.
    static_assert(std::size(kLowpassRuns) * 8 == kGroupVoices);
    float* lanes[kGroupVoices];
    VoiceLowpass* filters[kGroupVoices];
    VoiceLowpass spare_filter;  // coefficients 0: its lanes stay silent
    int lane_count = 0;
    for (int k = 0; k < count; ++k) {
        VoiceLowpass* f = &group[k]->filter;
        if (!f->active) continue;
        float* row = m_rows[k];
        if (made[k] == frames) {
            lanes[lane_count] = row, filters[lane_count++] = f;
        } else {
            float* alone[8];
            VoiceLowpass* alone_filters[8];
            std::fill_n(alone, 8, static_cast<float*>(m_spare_row));
            std::fill_n(alone_filters, 8, &spare_filter);
            alone[0] = row, alone_filters[0] = f;
            lowpass_octets1(alone, alone_filters, made[k]);
        }
    }
    while (lane_count % 8) lanes[lane_count] = m_spare_row, filters[lane_count++] = &spare_filter;
    if (lane_count > 0) kLowpassRuns[lane_count / 8 - 1](lanes, filters, frames);

    // Into the mix in pool order, so that every frame's sum adds up as it always has; all at once
    // unless a voice ended within the block.
    const bool whole = std::all_of(made, made + count, [frames](int m) { return m == frames; });
    if (whole) mix_rows(m_rows[0], kBlockFrames, left_gains, right_gains, count, frames, m_left, m_right);
    for (int k = 0; k < count; ++k) {
        if (!whole) mix_row(m_rows[k], left_gains[k], right_gains[k], made[k], m_left, m_right);
        SynthVoice& v = *group[k];
        double end = v.region->end;
        if (v.position >= end || v.volume_env.segment == VoiceEnvelope::kDone) v.preset_index = -1;
    }
}

}  // namespace vr

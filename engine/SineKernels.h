#pragma once

// The meeting point of the renderer and the vector-sine kernels, one kernel
// per instruction set. This header is compiled into code for several
// instruction sets, so it holds only plain data and declarations: an inline
// function here could be emitted with AVX-512 instructions in one object and
// chosen by the linker for every caller.

// A run of one partial's samples that all lie on one straight gain line.
struct SineStretch {
    const double* scale;  // the render's ratio * angle track, from the first sample of the run
    double freq;          // sample i's sine argument is scale[i] * freq
    int lineOffset;       // the first sample's index minus the gain line's origin
    double slope;         // gain of sample i: (lineOffset + i) * slope + start
    double start;
    float* out;           // the first sample of the run
    int count;
    bool accumulate;      // add each sample (rounded after the addition) or overwrite
    // True only when every argument scale[i] * freq is known to lie within
    // largestVectorArgument (SineApproximation.h), so that the kernel need
    // not check each one.
    bool argumentsInRange = false;
    // The single-precision sine's (SingleSine.h, SingleSineTrack.h): each
    // sample's step of the track from its block's anchor, from the first
    // sample of the run; where the run's first sample lies in its block (0
    // to singleBlock - 1), so that scale[i - (blockPosition + i) %
    // singleBlock] is sample i's anchor; and, from the run's first block on,
    // the track at every block's anchor and the largest step in the block.
    const float* steps = nullptr;
    int blockPosition = 0;
    const double* anchors = nullptr;
    const float* blockSteps = nullptr;
};

struct SineKernel {
    // Renders the stretch with the vector sine behind the certainty filter,
    // in one pass: sine, gain line, product, filter, rounding and addition.
    // Returns how many samples the filter sent to std::sin.
    int (*render)(const SineStretch& stretch);
    // The same with the sines given (sines[i] for sample i) instead of
    // computed, so that a test can feed the filter sines of its own.
    // Returns how many samples went to std::sin.
    int (*settle)(const SineStretch& stretch, const double* sines);
    // The vector sine alone, out[i] ~ sin(x[i]), for |x[i]| up to
    // largestVectorArgument within the bound of SineApproximation.h.
    void (*sines)(const double* x, double* out, int n);
    // Renders the stretch with the single-precision sine (SingleSine.h):
    // renderSingleScalar's samples, bit for bit. For finite frequencies and
    // arguments over pi within largestSingleArgument, in stretches of fewer
    // than 2^24 samples.
    void (*renderSingle)(const SineStretch& stretch);
};

extern const SineKernel sineKernelSse2;
extern const SineKernel sineKernelAvx2;
extern const SineKernel sineKernelAvx512;

// What the filter falls back to, compiled for the baseline processor: the
// sample as the scalar path makes it, from std::sin of this machine's libm.
float scalarSineSample(double argument, double gain, float held, bool accumulate);

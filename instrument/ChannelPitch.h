#pragma once

// What bends the notes of one MIDI channel: the pitch wheel, within the
// range that RPN 0 (pitch bend sensitivity) sets, 2 semitones until it is
// set, as synthesizers do; and the mod wheel (CC 1), a vibrato of up to
// 50 cents either way at 5.5 Hz. Both glide per sample towards where the
// wheels are, so that a moving wheel never steps; once both wheels are back
// at rest and the glides have landed, the channel is straight again and its
// notes play their samples as rendered. Real-time safe: no allocation.

class ChannelPitch {
public:
    static constexpr double defaultRangeCents = 200.0;
    static constexpr double vibratoHz = 5.5;
    static constexpr double largestVibratoCents = 50.0;
    static constexpr double glideSeconds = 0.008;

    explicit ChannelPitch(int rate = 48000);

    // The pitch wheel's 14-bit value, 8192 at rest.
    void pitchBend(int value);
    // Controllers 1 (mod wheel), 6 and 38 (data entry), 100 and 101 (the
    // registered parameter chosen), 121 (reset all controllers).
    void controller(int number, int value);

    // Whether the channel's notes play as rendered: wheels at rest, glides landed.
    bool isStraight() const;
    // The speed (1 as rendered) at each of the next n samples.
    void speeds(double* out, int n);

private:
    void reset();

    double glideStep;      // share of the way left covered per sample
    double phaseStep;      // of the vibrato, in turns per sample
    double rangeCents = defaultRangeCents;
    double wheel = 0.0;    // -1 to 1
    double bendTarget = 0.0;
    double bend = 0.0;     // cents, gliding to bendTarget
    double depthTarget = 0.0;
    double depth = 0.0;    // cents, gliding to depthTarget
    double phase = 0.0;    // turns
    int rpnMsb = 127, rpnLsb = 127;  // none chosen
    int rangeSemitones = 2, rangeExtraCents = 0;
};

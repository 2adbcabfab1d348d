#pragma once

// The converters' digit scale, shared by the generator, the analyses, the bench and the
// procedures: samples are 16-bit digits, full scale is +-32767.
namespace z5::audio::dsp {

// Peak digits of a full-scale sample, and the most negative digit a sample takes.
inline constexpr double kFullScaleDigits = 32767.0;
inline constexpr double kLowestDigit = -32768.0;
// The same full scale as a whole number of digits (levels and amplitudes).
inline constexpr int kFullScaleDigitCount = 32767;

// The top of the recordings' level window: the RMS in digits of a sine whose peak reaches
// 0.946 of full scale (32767 * 0.946 / sqrt 2). Above it a recording counts as overloaded.
inline constexpr int kLevelWindowTopDigits = 21917;

} // namespace z5::audio::dsp

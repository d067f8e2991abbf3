// --expect DIR: a replay's frames checked against the PNGs of the same names
// in DIR, by the colours shown (RGB; palette indices and palette order do
// not count). Each frame that differs is reported and a picture of the
// difference written beside DIR, in DIR-diff/.
#pragma once

#include "image/Image.h"

#include <string>
#include <vector>

namespace replay {

// How a frame compares: pixels whose RGB differ, and the first of them in
// reading order (x, y), or the sizes when they differ.
struct FrameComparison {
    long PixelsOff = 0;
    int FirstX = -1, FirstY = -1;
    bool SizesDiffer = false;
};
FrameComparison CompareFrames(const picture::RgbaImage& shown, const picture::RgbaImage& expected);

// The picture of a difference: matching pixels in grey at half brightness,
// differing ones in pure red. Of the shown frame's size.
picture::RgbaImage DifferencePicture(const picture::RgbaImage& shown, const picture::RgbaImage& expected);

// An indexed frame as RGBA.
picture::RgbaImage ToRgba(const picture::IndexedImage& image);

class ExpectedFrames {
public:
    // dir and the names --screen gives the run's frames, frame 1 first.
    ExpectedFrames(const std::string& dir, const std::vector<std::string>& screens);
    // The expected PNG of frame n (1-based), "" when DIR has none.
    const std::string& ExpectedOf(int n) const { return expected_[static_cast<size_t>(n - 1)]; }
    // The files the check reads (each expected PNG found) and writes (the
    // difference pictures it may write), for the run's overwrite checks.
    std::vector<std::string> Inputs() const;
    std::vector<std::string> Pictures() const;
    // Checks frame n against its PNG (when DIR has one); reports a
    // difference on stdout and writes its picture. false, with error
    // "PATH: reason", when a file cannot be read or written.
    bool Check(int n, const picture::IndexedImage& frame, std::string& error);
    // Prints the summary line; 0 all frames found match, 1 some differ, 2 DIR holds none.
    int Finish() const;

private:
    std::string dir_, diffDir_;
    std::vector<std::string> expected_, pictures_;
    int compared_ = 0, differing_ = 0;
};

}  // namespace replay

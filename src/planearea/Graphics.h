// Our graphics kit: BGI-style windows with a current window. Each window
// keeps its own surface at full size and repaints from it; the kit handles
// every window's events (repaint, keys, close) on a thread of its own.
#pragma once

#include <cstdint>

namespace planearea {

// Creates a window with a black width x height surface, its outer top-left
// corner at (left, top), shows it and makes it current. With closeFlag,
// closing it ends the process with status 0. Returns the window's number,
// or -1 after showing the reason (a message box, else "   > Error: ").
int initwindow(int width, int height, const char* title, int left, int top, bool doubleBuffer, bool closeFlag);

// Reads the file whole; a 24-bit BMP is drawn scaled to the inclusive
// rectangle of the current window. Anything else draws nothing.
void readimagefile(const char* name, int left, int top, int right, int bottom);

// The byte size of the block that getimage fills for the rectangle.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* block);
// Combines the block with the current window's surface (1: exclusive-or).
void putimage(int left, int top, const void* block, int operation);

// Nonzero when the current window's key queue holds a key; never waits and
// leaves the key queued.
int kbhit();

}  // namespace planearea

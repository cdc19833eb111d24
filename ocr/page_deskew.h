#pragma once
// Straightening a page the feeder drew in askew: the skew of its text lines is measured and the
// page turned back by it about its centre, the corners filled with white, its size kept.
class TBitmap;

// Turns the page (24-bit; any other is made 24-bit) straight and gives the angle, in degrees
// clockwise, it was turned by: 0 when it was straight already, or holds too little text to tell
// (a photograph, an empty page), which then stays untouched. Skews up to 7 degrees are found.
double DeskewPage(TBitmap& page);
// The skew measured, without turning: what DeskewPage would turn the page by.
double MeasuredSkew(const TBitmap& page);

/*
 * Fills the table in one pass: whole segments keep the envelope at 1, and the samples left after
 * them carry the fades.
 */
#include "SampleShapes.h"

#include "DesignRate.h"

#include <algorithm>

std::vector<SampleShape> sampleShapes(int columns)
{
    const int n = designSampleCount;
    const int segment = n / columns;
    const int segmentsEnd = segment * columns;  // where both fades begin (pitch and time curves alike)
    const int lastSegmentSample = segmentsEnd - 1;
    std::vector<SampleShape> shapes(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        SampleShape& s = shapes[static_cast<size_t>(k)];
        s.column = k < segmentsEnd ? k / segment : columns - 1;
        s.envelope = k <= lastSegmentSample ? 1.0 : static_cast<double>(n - 1 - k) / (n - 1 - lastSegmentSample);
        const int lineAt = std::min(k, lastSegmentSample);
        const double fade = k < segmentsEnd ? 1.0 : static_cast<double>(n - k) / (n - lastSegmentSample);
        s.start = (1.0 - static_cast<double>(lineAt) / (n - 1)) * fade;
        s.end = static_cast<double>(lineAt) / (n - 1) * fade;
    }
    // The envelope's fade already ends at 0, unless the columns divide the samples evenly: then
    // none are left to fade, and this line alone brings the last sample to 0.
    shapes[static_cast<size_t>(n - 1)].envelope = 0.0;
    return shapes;
}

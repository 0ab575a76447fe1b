// The physical view's correlation with the logical view.
#pragma once

class MM_ANNO;
class Qdm_Block;
class Qdm_View;

// A second correlation on the same pair of views is not supported: always fatal.
void set_correlation(Qdm_Block* block, MM_ANNO* anno, Qdm_View* logical, Qdm_View* physical);

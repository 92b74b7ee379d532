#include "TListWriter.h"

TListWriter::~TListWriter() = default;

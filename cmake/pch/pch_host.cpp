// The object that carries a set of precompiled headers (cmake/CvdPrecompiledHeaders.cmake):
// compiled once per build folder; the targets that reuse its headers link nothing of it.

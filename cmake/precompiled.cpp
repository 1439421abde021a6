// Compiles the precompiled headers that every other target reuses.

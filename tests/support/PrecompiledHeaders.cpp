// The target that builds the tests' shared precompiled header needs one source of its own.

// The one source of a target that exists to precompile a header for others to reuse.

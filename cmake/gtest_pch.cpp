// The one source of the target that makes the test programs' precompiled
// GoogleTest header; it has nothing of its own.

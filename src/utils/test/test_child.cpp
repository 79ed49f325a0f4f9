// tests: child

// tests: lookup

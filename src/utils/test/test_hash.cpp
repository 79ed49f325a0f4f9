// tests: hash

// tests: path

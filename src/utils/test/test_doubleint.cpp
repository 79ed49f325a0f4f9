// tests: doubleint

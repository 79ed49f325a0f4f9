// tests: containers

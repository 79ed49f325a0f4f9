// flock
